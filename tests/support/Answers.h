#pragma once
// Answer packets as the server sends them, for scripted peers.
#include "proto/ParseClient.h"
#include "support/Peers.h"

#include <functional>

// An answer whose item 0 is a buffer filled by `fill`.
QByteArray AnswerFrame(quint16 command, const std::function<void(TMemoryStream &)> &fill, quint16 sub = 0);
TServerStep Answer(quint16 command, const std::function<void(TMemoryStream &)> &fill);
// The server's refusal (SubCommand 1).
TServerStep Refuse(quint16 command);
// A successful login: the challenge, then the session key.
std::vector<TServerStep> LoginSteps();
