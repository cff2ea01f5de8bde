// ScreenCastPortal: the screen as a PipeWire stream through the ScreenCast portal, where the
// desktop's own screen-cast interface is missing or refuses.
//
// CreateSession, SelectSources (monitors, the pointer as stream metadata, persist_mode 2 with
// the restore token of the last run), Start, then OpenPipeWireRemote: a PipeWire connection
// (a file descriptor) and the stream nodes, read by the program's PipeWire reader. The first
// time the desktop asks the user which screen to share; the restore token it gives back lets
// the next runs start without a dialog. The token is a grant (whoever holds it records the
// screen without asking), so it is kept in the user's config folder readable by the user
// only, and never logged.
//
// The session lives as long as the object: the streams end when it is closed.
#pragma once

#include "platform/qt/portal/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QPoint>
#include <QSize>

#include <string>

// One monitor's stream: its PipeWire node, and where it lies in the desktop.
struct ScreenCastStream {
  quint32 node_id = 0;
  QPoint position;
  QSize size;
};

class ScreenCastPortal {
 public:
  // The file of the user's config folder that holds the restore token.
  static constexpr char kRestoreTokenFile[] = "screencast-restore-token";

  explicit ScreenCastPortal(QDBusConnection bus, PortalTimeouts timeouts = {});
  // Closes the session.
  ~ScreenCastPortal();
  ScreenCastPortal(const ScreenCastPortal&) = delete;
  ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

  // Opens the session and its streams; false with why() when it could not.
  bool open();
  // The PipeWire connection to read the streams from. PipeWire takes ownership of the descriptor
  // it is given (pw_context_connect_fd): give it a dup of fileDescriptor().
  const QDBusUnixFileDescriptor& pipewire_fd() const { return pipewire_fd_; }
  const QList<ScreenCastStream>& streams() const { return streams_; }
  // What went wrong, for the user (Japanese; PortalMessages.h); empty after a success.
  const std::string& why() const { return why_; }
  // The D-Bus error or response behind why(), for a log; never holds the token.
  const QString& detail() const { return detail_; }

 private:
  bool fail(const char* why, const QString& detail);

  QDBusConnection bus_;
  PortalTimeouts timeouts_;
  QString session_;
  QDBusUnixFileDescriptor pipewire_fd_;
  QList<ScreenCastStream> streams_;
  std::string why_;
  QString detail_;
};

// The streams of a Start Response's "streams" (a(ua{sv})); empty when it holds none or is not
// of that type.
QList<ScreenCastStream> screen_cast_streams(const QVariant& streams);
// Whether text read from the token file may be sent to the portal as a restore token: short,
// printable ASCII without spaces.
bool is_usable_restore_token(const std::string& token);

// The grant a restore token stands for, as xdg-desktop-portal keeps it: an entry of the
// permission store's table "screencast" whose id is the token.
enum class RestoreGrant { Revoked, NotKept, NotReached };
// Asks the permission store to forget the grant of `token` (velmorix --forget): Revoked when it
// did, NotKept when it held no such grant, NotReached when there is no store or it failed.
RestoreGrant revoke_restore_grant(QDBusConnection bus, const std::string& token);
