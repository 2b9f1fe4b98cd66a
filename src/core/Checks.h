#pragma once
// Rules whose breach would otherwise go unseen until it corrupts something
// (a list written while the background thread reads it). A broken rule is
// a critical line in the log; where ORVENT_FATAL_CHECKS is set in the
// environment (every test run) the process stops there and then, so the
// fault shows where it happened and not as a rare wrong result later.
void BrokenRule(const char *rule, const char *file, int line);
bool FatalChecks();

#define ORVENT_CHECK(cond, rule) ((cond) ? void(0) : BrokenRule(rule, __FILE__, __LINE__))
