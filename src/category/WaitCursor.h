#pragma once
// The hourglass for the length of a scope, restored on every path, exceptions
// included. Every wait cursor alive shares one override cursor, so nested
// scopes and scopes that end out of order give back exactly what they took.
// Only in a GUI application (tests without a display run the same code).
class TWaitCursor {
public:
  explicit TWaitCursor(bool show = true);
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
  bool FSet = false;
};

// The normal arrow while a box or a dialog is open over a running command:
// the operator answers it with the pointer he knows. The hourglass comes
// back when it closes; a command started from inside it shows the hourglass
// again.
class TNormalCursor {
public:
  TNormalCursor();
  ~TNormalCursor();
  TNormalCursor(const TNormalCursor &) = delete;
  TNormalCursor &operator=(const TNormalCursor &) = delete;

private:
  bool FSet = false;
  int FDepth = 0;
};
