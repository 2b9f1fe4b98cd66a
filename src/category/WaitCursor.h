#pragma once
// The hourglass for the length of a scope, restored on every path. Only when
// the cursor is the default one (an outer operation's hourglass is left alone)
// and only in a GUI application.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
  bool FSet = false;
};
