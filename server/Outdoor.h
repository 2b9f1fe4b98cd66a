#pragma once
// Outdoor temperatures and the coolant temperatures that follow the
// object's contract: the answer to the temperature request (1306) and the
// "T1" readings of heat meters come from the same figures, so the analysis
// of the workstation finds a few deviations, not none and not all.
#include "Commands.h"
#include "Contracts.h"

#include <optional>

struct TNetDevice;

// The outdoor temperature at an hour (hours since 01.01.2000).
double OutdoorAt(const TNetDevice &device, double hour);

// What the meter's "T1" follows: the contract of its object (none for an
// object without contract or with an unknown schedule).
struct TFlowTargets {
  TNetContract Contract;
  TNetTemperatureSchedule Schedule;
};
std::optional<TFlowTargets> FlowTargetsOf(const TServerContext &ctx, const TNetDevice &device);

// The "T1" reading of system `system` at an hour: the schedule's flow
// temperature for heating (system 1), the middle of the contract's range for
// hot water (other systems), with a little noise and on about half of the
// days one excursion of three hours well outside the permitted deviation.
double FlowT1(const TFlowTargets &targets, const TNetDevice &device, int system, double hour);

// (1, 1306): device, from and to as dates.
TReply OutdoorTemperature(TRequest &r);
