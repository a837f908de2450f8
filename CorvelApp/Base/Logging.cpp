#include "Base/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "quelby.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPanel, "quelby.panel", QtInfoMsg)
Q_LOGGING_CATEGORY(lcViews, "quelby.views", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "quelby.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "quelby.sound", QtInfoMsg)
