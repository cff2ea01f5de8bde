#include "platform/qt/portal/ScreenshotPortal.h"

#include "platform/qt/portal/PortalCommon.h"
#include "platform/qt/portal/PortalMessages.h"
#include "platform/qt/portal/PortalRequest.h"

#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kScreenshot[] = "org.freedesktop.portal.Screenshot";
// A picture of the largest screens is far smaller than this.
constexpr off_t kLargestFile = off_t(1) << 30;

const char* why_of(portal::Answer::Kind kind) {
  switch (kind) {
    case portal::Answer::Kind::Declined:
      return portal::kScreenshotDeclinedMessage;
    case portal::Answer::Kind::TimedOut:
      return portal::kScreenshotNoAnswerMessage;
    case portal::Answer::Kind::NoPortal:
      return portal::kScreenshotMissingMessage;
    default:
      return portal::kScreenshotFailedMessage;
  }
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

QByteArray take_portal_file(const QString& uri, QString& detail) {
  const QUrl url(uri, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
    detail = QStringLiteral("not a local file URI: ") + uri;
    return {};
  }
  const QByteArray path = url.toLocalFile().toLocal8Bit();
  struct stat named {};
  if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode)) {
    detail = QStringLiteral("not a regular file: ") + url.toLocalFile();
    return {};
  }
  const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    detail = QStringLiteral("cannot open %1: %2").arg(url.toLocalFile(), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
  }
  struct stat opened {};
  QByteArray bytes;
  // The file opened is the one looked at (nothing swapped in between).
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && same_file(named, opened) &&
      opened.st_size <= kLargestFile) {
    bytes.resize(qsizetype(opened.st_size));
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    if (got != bytes.size()) bytes.clear();
  }
  ::close(fd);
  if (bytes.isEmpty()) {
    detail = QStringLiteral("cannot read ") + url.toLocalFile();
    return {};
  }
  // Deleted only while the name still is that file.
  struct stat again {};
  if (::lstat(path.constData(), &again) == 0 && S_ISREG(again.st_mode) && same_file(named, again))
    ::unlink(path.constData());
  return bytes;
}

PortalScreenshot take_portal_screenshot(QDBusConnection bus, PortalTimeouts timeouts) {
  PortalScreenshot result;
  portal::register_portal_app_id(bus);
  // The first time GNOME asks the user: the answer may take a while.
  const portal::Answer answer = portal::call_with_request(
      bus, kScreenshot, QStringLiteral("Screenshot"), {QString()},
      {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}}, timeouts.call_ms, timeouts.dialog_ms);
  if (answer.kind != portal::Answer::Kind::Answered) {
    result.why = why_of(answer.kind);
    result.detail = answer.error;
    return result;
  }
  const QByteArray bytes = take_portal_file(answer.results.value(QStringLiteral("uri")).toString(), result.detail);
  if (!bytes.isEmpty()) result.picture = QImage::fromData(bytes);
  if (result.picture.isNull()) {
    result.why = portal::kScreenshotFileMessage;
    if (result.detail.isEmpty()) result.detail = QStringLiteral("the file holds no picture");
  }
  return result;
}
