#include "support/Answers.h"

QByteArray AnswerFrame(quint16 command, const std::function<void(TMemoryStream &)> &fill, quint16 sub) {
  TPacketClient p;
  p.Header.Version = 2;
  p.Command.TypeCommand = 1;
  p.Command.Command = command;
  p.Command.SubCommand = sub;
  auto b = std::make_shared<TMemoryStream>();
  fill(*b);
  p.Data.push_back(TData::Buff(b));
  TMemoryStream out;
  p.Pack(&out);
  return out.Data();
}

TServerStep Answer(quint16 command, const std::function<void(TMemoryStream &)> &fill) {
  return {TServerStep::Answer, AnswerFrame(command, fill)};
}

TServerStep Refuse(quint16 command) {
  return {TServerStep::Answer, AnswerFrame(command, [](TMemoryStream &) {}, 1)};
}

std::vector<TServerStep> LoginSteps() {
  return {Answer(1, [](TMemoryStream &b) { b.WriteWideText(QStringLiteral("abc")); }),
          Answer(2, [](TMemoryStream &b) { b.WriteInteger(77); })};
}
