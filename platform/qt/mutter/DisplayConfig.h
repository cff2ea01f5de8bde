// mutter's DisplayConfig interface (GetCurrentState): the facts of the session's monitors, read
// from its reply.
#pragma once

#include <QDBusConnection>

#include <optional>
#include <string>

#include "platform/qt/mutter/MonitorLayout.h"

// Asks mutter's DisplayConfig for the monitors; none (and `failure` in Japanese) when it does not
// answer or answers something else.
std::optional<DisplayFacts> read_display_facts(QDBusConnection bus, int timeout_ms, std::string& failure);
