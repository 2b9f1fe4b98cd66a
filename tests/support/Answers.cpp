/*
 * Builds server replies as packed bytes for a scripted peer. A callback writes the answer's body,
 * the body becomes item 0 of a packet, and the packed frame is wrapped in a step.
 */
#include "support/Answers.h"

QByteArray AnswerFrame(quint16 command, const std::function<void(TAnswer &)> &fill, quint16 sub) {
  TPacketClient p;
  p.Header.Version = 2;
  p.Command.TypeCommand = ctRead;
  p.Command.Command = command;
  p.Command.SubCommand = sub;
  TAnswer answer;
  fill(answer);
  p.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(answer.Take())));
  TMemoryStream out;
  p.Pack(&out);
  return out.Data();
}

TServerStep Answer(quint16 command, const std::function<void(TAnswer &)> &fill) {
  return {TServerStep::Answer, AnswerFrame(command, fill)};
}

TServerStep Refuse(quint16 command) {
  // The subcommand marks the refusal; item 0 is still present, with nothing written to it.
  return {TServerStep::Answer, AnswerFrame(command, [](TAnswer &) {}, scRefused)};
}

std::vector<TServerStep> LoginSteps() {
  return {Answer(cmdChallenge, [](TAnswer &b) { b.WideText(QStringLiteral("abc")); }),
          Answer(cmdLogin, [](TAnswer &b) { b.Integer(77); })};
}
