#pragma once
// One line per goal, which scripts/bench gathers into its summary table:
//   @goal <TAB> measure <TAB> figure <TAB> goal <TAB> met|missed
#include <cstdio>
#include <string>

inline void PrintGoal(const std::string &measure, const std::string &figure, const std::string &goal, bool met) {
  std::printf("@goal\t%s\t%s\t%s\t%s\n", measure.c_str(), figure.c_str(), goal.c_str(), met ? "met" : "missed");
  std::fflush(stdout);
}

inline std::string Fixed(double v, int decimals, const char *unit = "") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, unit);
  return buf;
}
