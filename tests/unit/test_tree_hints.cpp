// What the hint windows over the tree show and where they go.
#include "category/HintContent.h"
#include "core/FormatSettings.h"
#include "test_tree_fixture.h"

#include <gtest/gtest.h>

using namespace treefixture;

// PlaceHint is given the hovered rectangle, the pointer, the wanted hint size and the monitors.
// Normally the hint starts 4 pixels right of the rectangle's left edge and 4 below its bottom: for
// (100, 100, 200, 18) that is x = 104 and y = 100 + 18 + 4 = 122.
TEST(TreeHints, PlacementNearScreenEdges) {
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
                                      QRect(-1280, 0, 1280, 1024)};
  const QSize hint(222, 194);
  // Rows differ in which limit they hit. At y = 1000 a hint below would end at 1022 + 194 = 1216,
  // past 1080, so it goes above at 1000 - 4 - 194 = 802. At x = 1804 it would end at 2026, past
  // 1920, so it moves left to 1698. On the left monitor the right edge is x = 0, which gives -222.
  struct Case {
    const char *name;
    QRect rect;
    QSize size;
    QRect expected;
  } cases[] = {
      {"below, 4 pixels apart", QRect(100, 100, 200, 18), hint, QRect(104, 122, 222, 194)},
      {"above near the bottom", QRect(100, 1000, 200, 18), hint, QRect(104, 1000 - 4 - 194, 222, 194)},
      {"shifted left at the right edge", QRect(1800, 100, 100, 18), hint, QRect(1920 - 222, 122, 222, 194)},
      {"cut to the monitor", QRect(100, 100, 200, 18), QSize(3000, 2000), QRect(0, 0, 1920, 1080)},
      {"second monitor's bottom", QRect(2000, 900, 200, 18), hint, QRect(2004, 900 - 4 - 194, 222, 194)},
      {"monitor left of the primary", QRect(-1000, 50, 200, 18), hint, QRect(-996, 72, 222, 194)},
      {"right edge of the left monitor", QRect(-150, 50, 140, 18), hint, QRect(-222, 72, 222, 194)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The centre serves as the pointer, so it is strictly inside the rectangle and a row can fail
    // only on the placement itself.
    const auto place = PlaceHint(c.rect, c.rect.center(), c.size, screens);
    // An assertion that stops the test is needed here, because the next line dereferences the
    // optional.
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, c.expected);
  }
  // The pointer must be strictly inside the hovered rectangle.
  const QRect rect(100, 100, 200, 18);
  // Each rejected point lies exactly on an edge: x = 100 is the left one, x = 300 is 100 + 200,
  // and y = 118 is 100 + 18. One pixel in from the top left corner is enough to be accepted.
  EXPECT_FALSE(PlaceHint(rect, QPoint(100, 110), hint, screens));
  EXPECT_FALSE(PlaceHint(rect, QPoint(300, 110), hint, screens));
  EXPECT_FALSE(PlaceHint(rect, QPoint(150, 118), hint, screens));
  EXPECT_TRUE(PlaceHint(rect, QPoint(101, 101), hint, screens));
  // A point outside every monitor takes the nearest one.
  EXPECT_EQ(NearestMonitor(QPoint(5000, 10), screens), screens[1]);
}

TEST(TreeHints, TerminalContent) {
  TNetwork net;
  TSimpleTerminalCategory category;
  net.Attach(category);
  category.TransformTerminals();
  TTerminal &t = *net.T1;
  // GSM signal units convert to dBm as 2 * asu - 113, so 18 gives the -77 expected in the ping
  // line.
  t.Ping.Signal.FASU = 18;
  t.Ping.DateTime = EncodeDateTime(2024, 3, 1, 11, 55, 7);
  t.Traffic.Sent = 1500;
  t.Traffic.Received = 42;
  t.Devices[0].ErrorText = QStringLiteral("Норма");
  TTerminalHintContent c = TerminalHintContent(t);
  EXPECT_EQ(c.OperatorImage, 1);
  EXPECT_EQ(c.Caption, QStringLiteral("ТСД-GSM - 03, SW: 3.1.2, №1204"));
  EXPECT_EQ(c.Status.Value, QStringLiteral("В сети"));
  EXPECT_EQ(c.Status.Color, hcGreen);
  EXPECT_TRUE(c.Status.Bold);
  EXPECT_EQ(c.Error.Value, QStringLiteral("Отсутствуют"));
  EXPECT_EQ(c.SignalImage, 4);
  EXPECT_EQ(c.Ping.Value, QStringLiteral("(-77 дБм, 18 asu)"));
  EXPECT_EQ(c.Ping.Prefix, QStringLiteral("посл. ур. сигнала: ") + QString(13, QLatin1Char(' ')));
  EXPECT_EQ(c.PingDateTime.Value, QStringLiteral("01.03.2024 11:55:07"));
  EXPECT_EQ(c.Sent.Value, QStringLiteral("1500 байт"));
  EXPECT_EQ(c.Received.Value, QStringLiteral("42 байт"));
  EXPECT_EQ(c.Address.Value, QStringLiteral("г. Уфа, ул. Ленина, 5"));
  EXPECT_EQ(c.DevicesCount.Value, QStringLiteral("3"));
  EXPECT_EQ(c.DevicesLines, 3);
  // A meter without a status text gets no empty "Статус:".
  EXPECT_EQ(c.DevicesList, QStringLiteral(" • Меркурий, №20, сет. №1, Статус: Норма\r\n"
                                          " • Меркурий, №3, сет. №1\r\n"
                                          " • ТЭМ-104, №318, сет. №1\r\n"));

  // Offline, with an error, never heard of, unknown signal, no meters, no address, Wi-Fi.
  TTerminal &w = *net.T4;
  w.Status = false;
  w.Errors = true;
  w.ErrorText = QStringLiteral("Вскрытие корпуса");
  // 255 means the level is not known. The conversion formula is not applied to it (it would give
  // 397); the hint shows 99 dBm and picture 1 instead.
  w.Ping.Signal.FASU = 255;
  c = TerminalHintContent(w);
  EXPECT_EQ(c.OperatorImage, 0); // never the picture of the terminal shown before
  EXPECT_EQ(c.Status.Value, QStringLiteral("Не в сети"));
  EXPECT_EQ(c.Status.Color, hcRed);
  EXPECT_EQ(c.Error.Value, QStringLiteral("Вскрытие корпуса"));
  EXPECT_EQ(c.Error.Color, hcRed);
  EXPECT_EQ(c.SignalImage, 1);
  EXPECT_EQ(c.Ping.Value, QStringLiteral("(99 дБм, 255 asu)"));
  EXPECT_EQ(c.PingDateTime.Value, QStringLiteral("Нет данных"));
  EXPECT_EQ(c.Address.Value, QStringLiteral("Нет данных"));
  EXPECT_EQ(c.DevicesCount.Value, QStringLiteral("0"));
  EXPECT_EQ(c.DevicesLines, 0);
  EXPECT_TRUE(c.DevicesList.isEmpty());
}

TEST(TreeHints, MeterContent) {
  TNetwork net;
  TDevice &pulse = net.T3->Devices[0];
  pulse.SWVersion = QStringLiteral("1.2");
  // This date belongs to the device on the pulse channel, not to the meter. It must appear in that
  // channel's line of the uses list, while the meter's own verification stays without data.
  pulse.PulseChannels[0].PulseDevice.Verification = EncodeDateTime(2025, 6, 1);
  TDeviceHintContent c = DeviceHintContent(pulse);
  EXPECT_EQ(c.Caption, QStringLiteral("Пульсар 10, SW: 1.2, №777, сет. №1"));
  EXPECT_EQ(c.Error.Value, QStringLiteral("Отсутствует"));
  EXPECT_EQ(c.Error.Color, hcGreen);
  EXPECT_EQ(c.Registration.Value, QStringLiteral("Нет данных"));
  EXPECT_EQ(c.Verification.Value, QStringLiteral("Нет данных"));
  EXPECT_EQ(c.Uses.Value, QStringLiteral("2"));
  EXPECT_EQ(c.UsesList, QStringLiteral(" • Счетчик газа ВК-G4 [№G-55](След. поверка: 01.06.2025)\r\n"
                                       " • Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11](След. поверка: Нет данных)\r\n"));

  TDevice heat = Meter(1, 2, dvgHeatMeter, QStringLiteral("318"));
  heat.Error = true;
  heat.ErrorText = QStringLiteral("Возникла нештатная ситуация");
  heat.DateRegistration = EncodeDateTime(2020, 5, 4, 10, 0, 0);
  heat.Verification = EncodeDateTime(2026, 1, 2, 13, 0, 0);
  // The declared count disagrees with the items on purpose: two lines are expected, so the list
  // has to follow the items that are really there and not read a third.
  heat.Systems.Count = 3; // one more than was sent
  // With the kind left as Meter made it, the text in brackets is the third string if it is filled,
  // otherwise the second: the first system shows its second string, the other one its third.
  heat.Systems.Items = {{QStringLiteral("Система 1"), QStringLiteral("Отопление"), QString(), 0},
                        {QStringLiteral("Система 2"), QStringLiteral("ГВС"), QStringLiteral("Бойлер"), 0}};
  c = DeviceHintContent(heat);
  EXPECT_EQ(c.Error.Value, QStringLiteral("Возникла нештатная ситуация"));
  EXPECT_EQ(c.Error.Color, hcRed);
  EXPECT_EQ(c.Registration.Value, QStringLiteral("04.05.2020 10:00:00"));
  // Verification is shown as a date alone, so the 13:00 is dropped, while the registration above
  // keeps its time.
  EXPECT_EQ(c.Verification.Value, QStringLiteral("02.01.2026"));
  EXPECT_EQ(c.UsesList, QStringLiteral(" • Система 1 (Отопление)\r\n • Система 2 (Бойлер)\r\n"));
  EXPECT_EQ(c.UsesLines, 2);

  // For this kind the third string is ignored even when filled, so the second system changes its
  // bracketed text.
  heat._Type = 7; // the kind as the server names it
  EXPECT_EQ(DeviceHintContent(heat).UsesList, QStringLiteral(" • Система 1 (Отопление)\r\n • Система 2 (ГВС)\r\n"));
  heat._Type = 1; // names alone
  EXPECT_EQ(DeviceHintContent(heat).UsesList, QStringLiteral(" • Система 1\r\n • Система 2\r\n"));
}
