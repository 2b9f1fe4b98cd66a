#pragma once
// The server's command numbers, named once for the driver, the demo server
// and the tests. A write that stores what a read returns has the read's
// number plus 10.
#include <QtGlobal>

// TCommand::TypeCommand.
enum TCommandType : quint8 {
  ctRead = 1,
  ctWrite = 2,
};

// TCommand::SubCommand: 0 in every request and answer, except the server's
// refusal.
enum TSubCommand : quint16 {
  scNone = 0,
  scRefused = 1,
};

// TCommand::Command, grouped by hundreds.
enum TCommandNumber : quint16 {
  // Login steps.
  cmdChallenge = 1,
  cmdLogin = 2,

  // Session information.
  cmdVersion = 1001,
  cmdNews = 1002,
  cmdPromoList = 1003,
  cmdPromoFiles = 1004,
  cmdLoginInfo = 1005,

  // Terminals and their directories.
  cmdTerminals = 1101,
  cmdTerminalsPing = 1103,
  cmdAddresses = 1104,
  cmdProviders = 1105,
  cmdObjectGroups = 1106,

  // Devices, systems and pulse channels.
  cmdDevices = 1201,
  cmdDeviceSystems = 1202, // the systems of one device
  cmdSystems = 1203,       // the systems of every device
  cmdPulseChannels = 1204,
  cmdSetDeviceVerification = 1215,
  cmdSetPulseDeviceVerification = 1216,

  // Reports.
  cmdReportUnits = 1301,
  cmdReportData = 1302,
  cmdReportErrors = 1303,
  cmdReportParams = 1304,
  cmdReportLastData = 1305,
  cmdReportTemperature = 1306,
  cmdGeneralHeat = 1307,
  cmdGeneralWater = 1309,
  cmdGeneralElectric = 1310,
  cmdSetReportParams = 1314,

  // Report columns and their bounds.
  cmdColumns = 1402,
  cmdSetColumns = 1412,
  cmdBoundary = 1501,
  cmdSetBoundary = 1511,

  // Contracts and their lists.
  cmdContractData = 1601,
  cmdTemperatureSchedule = 1602,
  cmdMonthList = 1603,
  cmdHWTypes = 1604,
  cmdSetContractData = 1611,
};
