// PortalGrab: the whole screen through the desktop's portals, where mutter's own screen cast is
// missing or refuses. The ScreenCast portal first (its frames carry the pointer and the cursor's
// picture; with the restore token the desktop asks only the first time), then the Screenshot
// portal (a picture without the pointer; the desktop asks once per application). A user who
// declined, or did not answer, the screen-sharing question is not asked a second question.
#pragma once

#include <QDBusConnection>

#include <optional>

#include "graphics/Bitmap.h"
#include "platform/qt/portal/PortalRequest.h"
#include "system/Desktop.h"

// The screen into `screen`; `pointer` and `cursor` where the portal told them (none from the
// Screenshot portal). A failed grab says, in Japanese, what happened and what to do.
ScreenGrab grab_through_portals(QDBusConnection bus, TBitmap& screen, std::optional<TPoint>& pointer,
                                std::optional<TIcon>& cursor, PortalTimeouts timeouts = {});
