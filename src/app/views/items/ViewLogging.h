#pragma once

#include <QLoggingCategory>

// The windows' items.
Q_DECLARE_LOGGING_CATEGORY(lcViews)
