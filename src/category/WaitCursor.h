#pragma once
// The hourglass for the length of a scope, restored on every path, exceptions
// included. Override cursors stack, so nested scopes give back exactly what
// they took. Only in a GUI application (tests without a display run the same
// code).
class TWaitCursor {
public:
  explicit TWaitCursor(bool show = true);
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
  bool FSet = false;
};
