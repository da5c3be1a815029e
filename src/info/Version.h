#pragma once
// AboutModule's version functions: the running program's version as six numbers, its display
// texts, a packed number for comparing versions, and the copyright notice.
#include "platform/Date.h"
#include <QList>
#include <QString>
#include <QtGlobal>

// major, minor, patch, stage (0 dev, 1 alpha, 2 beta, 3 final), pre-release number, build.
using VersionParts = QList<qint32>;

namespace AboutModule {
// A fresh array of six parts for the running program on every call.
VersionParts CurrentVersion();
// 1000 per part, most significant first; 0 unless there are exactly six parts.
qint64 VersionNumber(const VersionParts& v);
// "1.2.3b4 (Build 17)"; "Invalid Version" unless there are exactly six parts.
QString VersionString(const VersionParts& v);
// All six parts of CurrentVersion joined with ".".
QString ShortVersionString();
// Two lines: "Copyright © <years> Fennick Vasslow" and "All rights reserved.", for the current
// year (through the clock seam).
QString NoticeString();
// The year text alone for a given year: "2009", "2009 - 2031" or, before 2009, that year.
QString CopyrightYears(int year);
}

// The moment this program was built, as a new Date on every call.
Date BuildDate();
