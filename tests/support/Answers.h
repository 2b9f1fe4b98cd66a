#pragma once
// Answer packets as the server sends them, for scripted peers.
#include "proto/AnswerWriter.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "support/Peers.h"

#include <functional>

// An answer whose item 0 is the buffer `fill` writes.
QByteArray AnswerFrame(quint16 command, const std::function<void(TAnswer &)> &fill, quint16 sub = scNone);
TServerStep Answer(quint16 command, const std::function<void(TAnswer &)> &fill);
// The server's refusal.
TServerStep Refuse(quint16 command);
// A successful login: the challenge, then the session key.
std::vector<TServerStep> LoginSteps();
