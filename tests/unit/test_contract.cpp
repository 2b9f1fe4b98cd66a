// The contract and verification presenters over recording fakes of the
// driver: what is loaded, what is refused, and what reaches the server.
#include "controller/FormDriverContract.h"
#include "core/FormatSettings.h"
#include "support/RecordFakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The terminal and its object get different identifiers, so using one in place of the other can be
// noticed.
TTerminal MakeTerminal() {
  TTerminal t;
  t.RID = 10001;
  t._Object.RID = 40003;
  return t;
}

TEST(ContractPresenter, LoadsTheContractWithMonthNamesAndChosenEntries) {
  TFakeContractCommands fake;
  TContractPresenter p(fake);
  TTerminal t = MakeTerminal();
  // SetTerminal does the loading and decides whether saving is allowed. The presenter passes the
  // terminal on by pointer when it saves, so the terminal must outlive it.
  ASSERT_TRUE(p.SetTerminal(&t));
  EXPECT_TRUE(p.CanSave());
  EXPECT_TRUE(p.HasContract());
  const TContractForm &f = p.Form();
  EXPECT_EQ(f.User, fake.Stored.User);
  EXPECT_EQ(f.TempDeflex, QStringLiteral("2.5"));
  // The form holds positions in the lists, not server identifiers; saving translates them back.
  EXPECT_EQ(f.TempSchedule, 1); // RID 3 is the second schedule
  EXPECT_EQ(f.HWType, 1);
  ASSERT_EQ(f.Q.size(), 2u);
  EXPECT_EQ(f.Q[0].Name, QStringLiteral("Январь"));
  EXPECT_EQ(f.Q[0].RID, 4000301);
}

TEST(ContractPresenter, ObjectWithoutContractGivesAnEmptyFormThatSavingCreates) {
  TFakeContractCommands fake;
  fake.ContractExists = false;
  const double today = EncodeDateTime(2024, 3, 5, 14, 30);
  // The clock is passed in, so the date proposed for a new contract can be checked against a fixed
  // moment.
  TContractPresenter p(fake, [today] { return today; });
  TTerminal t = MakeTerminal();
  // A missing contract is a successful load, unlike a failed one: saving is on, and HasContract()
  // alone shows that nothing is stored yet.
  ASSERT_TRUE(p.SetTerminal(&t));
  EXPECT_TRUE(p.CanSave());
  EXPECT_FALSE(p.HasContract());
  EXPECT_TRUE(p.Form().User.isEmpty());
  EXPECT_TRUE(SameSecond(p.Form().Date, today));
  ASSERT_EQ(p.Form().Q.size(), 3u); // one per month, empty
  // RID 0 marks a load that has no record on the server, in contrast to the 4000301 of a loaded
  // one.
  EXPECT_EQ(p.Form().Q[2].RID, 0);
  EXPECT_EQ(p.Form().Q[2].Name, QStringLiteral("Март"));
  EXPECT_TRUE(p.Form().Q[2].CH.isEmpty());
}

// A failed load never leaves a form that could be saved over the server's
// contract.
TEST(ContractPresenter, FailedLoadKeepsSavingOff) {
  // Loading has two parts, the lists and the contract itself; a failure in either must block
  // saving.
  for (bool listsFail : {true, false}) {
    TFakeContractCommands fake;
    fake.ListsFail = listsFail;
    fake.ContractFails = !listsFail;
    TContractPresenter p(fake);
    TTerminal t = MakeTerminal();
    EXPECT_FALSE(p.SetTerminal(&t));
    EXPECT_FALSE(p.CanSave());
    EXPECT_FALSE(p.LastError().isEmpty());
    // The form is filled in as an operator might do it, to show that Save itself refuses. It does
    // not rely on the window having disabled its button.
    TContractForm form = p.Form();
    form.User = QStringLiteral("x");
    EXPECT_FALSE(p.Save(form));
    EXPECT_TRUE(fake.Sent.empty());
  }
}

TEST(ContractPresenter, ValidationStopsAtTheFirstProblemInFormOrder) {
  TFakeContractCommands fake;
  TContractPresenter p(fake);
  TTerminal t = MakeTerminal();
  ASSERT_TRUE(p.SetTerminal(&t));
  struct TCase {
    // A pointer to member lets one loop blank any field of the form, so each row of the table
    // names just the field and its expected message.
    QString TContractForm::*Field;
    QString Text;
    QString Message;
  };
  const std::vector<TCase> cases = {
      {&TContractForm::User, QStringLiteral("  "), QStringLiteral("Необходимо ввести название потребителя.")},
      {&TContractForm::Contract, {}, QStringLiteral("Необходимо ввести номер договора.")},
      {&TContractForm::TempDeflex, {}, QStringLiteral("Необходимо указать допустимое отклонение температуры.")},
      {&TContractForm::FlowPmin, {}, QStringLiteral("Необходимо указать давление Pmin в подающем трубопроводе.")},
      {&TContractForm::FlowPmax, {}, QStringLiteral("Необходимо указать давление Pmax в подающем трубопроводе.")},
      {&TContractForm::Tmin, {}, QStringLiteral("Необходимо указать температуру Tmin в подающей линии.")},
      {&TContractForm::Tmax, {}, QStringLiteral("Необходимо указать температуру Tmax в подающей линии.")},
      {&TContractForm::TDeflexDay, {}, QStringLiteral("Необходимо указать допустимое дневное отклонение температуры.")},
      {&TContractForm::TDeflexNight, {}, QStringLiteral("Необходимо указать допустимое ночное отклонение температуры.")},
      // Not a number: named, never saved as 0.
      {&TContractForm::FlowPmax, QStringLiteral("abc"),
       QStringLiteral("Значение поля \"Давление в подающем трубопроводе, Pmax\" не является числом.")},
  };
  for (const TCase &c : cases) {
    // Each case starts from a fresh copy of the loaded form and spoils one field, so the message
    // can come only from that field.
    TContractForm form = p.Form();
    form.*c.Field = c.Text;
    EXPECT_FALSE(p.Save(form)) << c.Message.toStdString();
    EXPECT_EQ(p.LastError(), c.Message);
  }
  // Both required-field checks come before the number checks.
  TContractForm form = p.Form();
  // TempDeflex stands before TDeflexNight in the form, but its fault is a bad number while the
  // other field is empty. The empty field is named, because all required fields are checked before
  // any number is parsed.
  form.TempDeflex = QStringLiteral("x");
  form.TDeflexNight.clear();
  EXPECT_EQ(p.Validate(form), QStringLiteral("Необходимо указать допустимое ночное отклонение температуры."));
  // No refused form may reach the driver, not even in part.
  EXPECT_TRUE(fake.Sent.empty());
}

// The one check both the window and orvent-cli run: ranges, a minimum above
// its maximum, and the monthly loads.
TEST(ContractPresenter, ValidationRefusesValuesNoContractHas) {
  TFakeContractCommands fake;
  TContractPresenter p(fake);
  TTerminal t = MakeTerminal();
  ASSERT_TRUE(p.SetTerminal(&t));
  const TContractForm loaded = p.Form();
  // The loaded form has to pass unchanged; otherwise a case could fail for a reason that has
  // nothing to do with its change.
  ASSERT_TRUE(ValidateContractForm(loaded).isEmpty()) << ValidateContractForm(loaded).toStdString();
  struct TCase {
    const char *name;
    // A function is used instead of a field pointer because some cases change two fields or the
    // list of loads.
    std::function<void(TContractForm &)> change;
    QString message; // empty: accepted
  };
  const std::vector<TCase> cases = {
      {"Tmax 1e308", [](TContractForm &f) { f.Tmax = QStringLiteral("1e308"); },
       QStringLiteral("Значение поля \"Температура в подающей линии, Tmax\" должно быть от 0 до 200.")},
      {"negative deviation", [](TContractForm &f) { f.TDeflexDay = QStringLiteral("-1"); },
       QStringLiteral("Значение поля \"Допустимое отклонение температуры, дневное, %\" должно быть от 0 до 100.")},
      {"Tmin above Tmax", [](TContractForm &f) { f.Tmin = QStringLiteral("90"); f.Tmax = QStringLiteral("75"); },
       QStringLiteral("Значение поля \"Температура в подающей линии, Tmin\" больше значения поля \"Температура в "
                      "подающей линии, Tmax\".")},
      {"Pmin above Pmax", [](TContractForm &f) { f.FlowPmin = QStringLiteral("9"); f.FlowPmax = QStringLiteral("7"); },
       QStringLiteral("Значение поля \"Давление в подающем трубопроводе, Pmin\" больше значения поля \"Давление в "
                      "подающем трубопроводе, Pmax\".")},
      {"equal limits", [](TContractForm &f) { f.Tmin = QStringLiteral("75"); f.Tmax = QStringLiteral("75,0"); }, {}},
      {"load abc", [](TContractForm &f) { f.Q[1].CH = QStringLiteral("abc"); },
       QStringLiteral("Значение поля \"ЦО, Февраль\" не является числом.")},
      {"negative load", [](TContractForm &f) { f.Q[0].HW = QStringLiteral("-3"); },
       QStringLiteral("Значение поля \"ГВС, Январь\" должно быть от 0 до 1000000.")},
      {"a month twice", [](TContractForm &f) { f.Q[1].MounthRID = f.Q[0].MounthRID; },
       QStringLiteral("Месяц \"Февраль\" указан в договоре дважды.")},
      {"thirteen loads", [](TContractForm &f) { f.Q.resize(13); },
       QStringLiteral("В договоре 13 помесячных значений: их не может быть больше 12.")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TContractForm form = loaded;
    c.change(form);
    EXPECT_EQ(ValidateContractForm(form), c.message) << ValidateContractForm(form).toStdString();
    // Save must agree with the check: it succeeds exactly when the message is empty.
    EXPECT_EQ(p.Save(form), c.message.isEmpty()) << p.LastError().toStdString();
  }
  // Only the case of equal limits passes: "75" and "75,0" are the same number, and a minimum equal
  // to its maximum is allowed.
  EXPECT_EQ(fake.Sent.size(), 1u) << "only the valid form was sent";
  // A load stays text but is normalised: the spaces go and the comma becomes a point. An empty
  // load stays empty and does not turn into 0, so a month without a value remains distinguishable.
  EXPECT_EQ(ContractLoadText(QStringLiteral(" 1,5 ")), QStringLiteral("1.5"));
  EXPECT_EQ(ContractLoadText(QStringLiteral("")), QString());
}

TEST(ContractPresenter, SaveSendsTheFormWithCommaNumbersAndKeepsLoadIdentifiers) {
  TFakeContractCommands fake;
  TContractPresenter p(fake);
  TTerminal t = MakeTerminal();
  ASSERT_TRUE(p.SetTerminal(&t));
  TContractForm form = p.Form();
  form.TempDeflex = QStringLiteral("3,5");
  // The time of 15:00 is given on purpose; the contract must be sent with midnight of that day.
  form.Date = EncodeDateTime(2022, 1, 2, 15, 0);
  // Position 0 in the schedule list must be sent as RID 1, the identifier of the first schedule.
  // The untouched hot water type goes the same way, from position 1 to RID 2.
  form.TempSchedule = 0;
  form.Q[1].CH = QStringLiteral("9,75");
  ASSERT_TRUE(p.Save(form)) << p.LastError().toStdString();
  ASSERT_EQ(fake.Sent.size(), 1u);
  const TContractData &c = fake.Sent[0];
  // The contract carries the address of the caller's own terminal, not a copy.
  EXPECT_EQ(c.Terminal, &t);
  EXPECT_DOUBLE_EQ(c.TempDeflex, 3.5);
  EXPECT_TRUE(SameSecond(c.Self.Date, EncodeDateTime(2022, 1, 2))); // the date only
  EXPECT_EQ(c.TempScheduleRID, 1);
  EXPECT_EQ(c.HWTypeRID, 2);
  ASSERT_EQ(c.Q.size(), 2u);
  // The load keeps the identifier it was loaded with, which ties the sent value to the existing
  // record.
  EXPECT_EQ(c.Q[0].RID, 4000301);
  EXPECT_EQ(c.Q[1].Mounth.RID, 2);
  // The monthly load travels as text with a point, while TempDeflex above is converted to a
  // number.
  EXPECT_EQ(c.Q[1].CH, QStringLiteral("9.75"));

  // The same form is spoiled after a successful save: every call of Save checks anew, and an
  // earlier success does not carry over.
  form.Q[0].HW = QStringLiteral("много");
  EXPECT_FALSE(p.Save(form));
  EXPECT_EQ(p.LastError(), QStringLiteral("Значение поля \"ГВС, Январь\" не является числом."));
}

TEST(ContractPresenter, RefusedSaveIsReportedAndTheFormStays) {
  TFakeContractCommands fake;
  TContractPresenter p(fake);
  TTerminal t = MakeTerminal();
  ASSERT_TRUE(p.SetTerminal(&t));
  // The failure is switched on only after loading, so the refusal comes from the save request
  // alone.
  fake.SaveFails = true;
  TContractForm form = p.Form();
  form.User = QStringLiteral("Новый потребитель");
  EXPECT_FALSE(p.Save(form));
  // The operator sees the server's own reason behind the fixed beginning of the message.
  EXPECT_EQ(p.LastError(), QStringLiteral("Не удалось сохранить договор: Сервер не принял данные"));
  // A refused save does not turn saving off, unlike a failed load, so the operator can correct the
  // form and try again.
  EXPECT_TRUE(p.CanSave());
}

TEST(VerificationPresenter, DateReachesTheRecordOnlyAfterTheServerTookIt) {
  TFakeContractCommands fake;
  TTerminal t = MakeTerminal();
  TDevice d;
  d.RID = 100004;
  const double now = EncodeDateTime(2024, 3, 5, 10, 0);
  TVerificationPresenter p(fake, &t, &d, nullptr);
  // Verification is still 0, which means no date is stored, so the moment passed in is proposed.
  EXPECT_TRUE(SameSecond(p.InitialDate(now), now)); // none stored yet

  fake.SaveFails = true;
  EXPECT_FALSE(p.Save(EncodeDateTime(2030, 6, 1, 13, 45)));
  // The record is written after the server's answer, so a refused date leaves the old value in
  // place and the program does not show something the server does not have.
  EXPECT_EQ(d.Verification, 0);
  EXPECT_FALSE(p.LastError().isEmpty());

  fake.SaveFails = false;
  ASSERT_TRUE(p.Save(EncodeDateTime(2030, 6, 1, 13, 45)));
  // 13:45 is dropped: the record and the request both hold midnight of the chosen day, and
  // InitialDate returns that date from now on instead of the current moment.
  EXPECT_TRUE(SameSecond(d.Verification, EncodeDateTime(2030, 6, 1)));
  EXPECT_TRUE(SameSecond(fake.SentDates.back(), EncodeDateTime(2030, 6, 1)));
  EXPECT_TRUE(SameSecond(p.InitialDate(now), EncodeDateTime(2030, 6, 1)));
}

TEST(VerificationPresenter, PulseChannelStoresItsPulseMetersDate) {
  TFakeContractCommands fake;
  TTerminal t = MakeTerminal();
  TDevice d;
  TPulseChannel ch;
  ch.ChannelName = QStringLiteral("Вход 1");
  ch.PulseDevice.RID = 700002;
  ch.PulseDevice.Verification = EncodeDateTime(2029, 2, 3);
  // Passing a channel redirects the presenter from the device to the pulse meter on that channel,
  // for reading the date as well as for saving it.
  TVerificationPresenter p(fake, &t, &d, &ch);
  EXPECT_TRUE(p.IsPulseDevice());
  // The 0 passed as the current moment would show up here if the stored date were not used.
  EXPECT_TRUE(SameSecond(p.InitialDate(0), EncodeDateTime(2029, 2, 3)));
  ASSERT_TRUE(p.Save(EncodeDateTime(2031, 1, 1)));
  EXPECT_TRUE(SameSecond(ch.PulseDevice.Verification, EncodeDateTime(2031, 1, 1)));
  // The device that carries the channel has a verification date of its own, which must stay
  // untouched.
  EXPECT_EQ(d.Verification, 0);
}

} // namespace
