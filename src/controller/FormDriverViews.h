#pragma once
// What the controller needs of the windows it fills. The windows implement
// these small interfaces; the controller never sees a widget.
#include <QString>

#include <functional>

class TMemoryStream;
struct TORVENTMessage;

// The parameters of the update notice window.
struct TfrmUpdatesParams {
  QString SelfVersion;
  QString ServVersion;
  QString Link; // not read by the window: the download address is a setting
  // The change-log document, owned by the caller; read from position 0.
  // Absent (or empty): the window says there is no data.
  TMemoryStream *ChangeLog = nullptr;
};
using pfrmUpdatesParams = TfrmUpdatesParams *;

// Shows the update notice modally and returns when it was closed.
using TUpdateNoticeShow = std::function<void(pfrmUpdatesParams)>;

// The main status bar, panels counted from 0.
class IStatusPanels {
public:
  virtual ~IStatusPanels() = default;
  virtual void SetPanelText(int index, const QString &text) = 0;
};

// The news list: a caption column and one text column, a small picture by
// index and a reference to the message of each row.
class INewsList {
public:
  virtual ~INewsList() = default;
  virtual void BeginUpdate() = 0;
  virtual void Clear() = 0;
  virtual void AddItem(const QString &caption, const QString &text, int imageIndex,
                       const TORVENTMessage *message) = 0;
  // Every column as wide as its header and its content.
  virtual void FitColumns() = 0;
  virtual void EndUpdate() = 0;
};

// The promo pane: shows a local file (an empty path shows nothing).
class IPromoBrowser {
public:
  virtual ~IPromoBrowser() = default;
  virtual void Navigate(const QString &path) = 0;
};
