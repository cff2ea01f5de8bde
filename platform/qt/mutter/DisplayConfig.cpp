#include "platform/qt/mutter/DisplayConfig.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const char* const kNoDisplayConfigMessage =
    "mutter からモニターの配置 (org.gnome.Mutter.DisplayConfig) を取得できませんでした。"
    "GNOME のセッションの中から起動して下さい。";

// GetCurrentState's reply: (u serial, a((ssss)a(siiddada{sv})a{sv}) monitors,
// a(iiduba(ssss)a{sv}) logical_monitors, a{sv} properties).
struct Mode {
  int width = 0, height = 0;
  bool current = false;
};

struct Monitor {
  std::string connector;
  std::vector<Mode> modes;
};

void read_monitor_name(const QDBusArgument& argument, QString& connector) {
  QString vendor, product, serial;
  argument.beginStructure();
  argument >> connector >> vendor >> product >> serial;
  argument.endStructure();
}

std::vector<Monitor> read_monitors(const QDBusArgument& argument) {
  std::vector<Monitor> monitors;
  argument.beginArray();
  while (!argument.atEnd()) {
    Monitor monitor;
    argument.beginStructure();
    QString connector;
    read_monitor_name(argument, connector);
    monitor.connector = connector.toStdString();
    argument.beginArray();
    while (!argument.atEnd()) {
      QString id;
      Mode mode;
      double refresh = 0, preferred_scale = 0;
      QList<double> scales;
      QVariantMap properties;
      argument.beginStructure();
      argument >> id >> mode.width >> mode.height >> refresh >> preferred_scale >> scales >> properties;
      argument.endStructure();
      mode.current = properties.value(QStringLiteral("is-current")).toBool();
      monitor.modes.push_back(mode);
    }
    argument.endArray();
    QVariantMap properties;
    argument >> properties;
    argument.endStructure();
    monitors.push_back(monitor);
  }
  argument.endArray();
  return monitors;
}

}  // namespace

std::optional<DisplayFacts> read_display_facts(QDBusConnection bus, int timeout_ms, std::string& failure) {
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
      QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState"));
  const QDBusMessage reply = bus.call(ask, QDBus::Block, timeout_ms);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(
          "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}")) {
    // The error's name (or the reply's shape) tells a bug report what went wrong.
    const QString detail = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : reply.signature();
    failure = std::string(kNoDisplayConfigMessage) + " (" + detail.toStdString() + ")";
    return std::nullopt;
  }
  const QList<QVariant> arguments = reply.arguments();
  const std::vector<Monitor> monitors = read_monitors(arguments.at(1).value<QDBusArgument>());

  DisplayFacts facts;
  const QVariantMap properties = qdbus_cast<QVariantMap>(arguments.at(3));
  facts.logical_layout = properties.value(QStringLiteral("layout-mode"), 1u).toUInt() != 2;

  const QDBusArgument logical = arguments.at(2).value<QDBusArgument>();
  logical.beginArray();
  while (!logical.atEnd()) {
    LogicalMonitorFacts monitor;
    bool primary = false;
    logical.beginStructure();
    logical >> monitor.x >> monitor.y >> monitor.scale >> monitor.transform >> primary;
    logical.beginArray();
    while (!logical.atEnd()) {
      QString connector;
      read_monitor_name(logical, connector);
      LogicalMonitorFacts::Output output{connector.toStdString()};
      for (const Monitor& known : monitors)
        if (known.connector == output.connector)
          for (const Mode& mode : known.modes)
            if (mode.current) {
              output.width = mode.width;
              output.height = mode.height;
            }
      monitor.outputs.push_back(output);
    }
    logical.endArray();
    QVariantMap monitor_properties;
    logical >> monitor_properties;
    logical.endStructure();
    facts.monitors.push_back(monitor);
  }
  logical.endArray();
  return facts;
}
