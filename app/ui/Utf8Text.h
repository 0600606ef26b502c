// Texts cross between the core and Qt as UTF-8 both ways: project and file names, pin comments
// and messages are the bytes the engineer typed, whatever the desktop's locale.
#pragma once

#include <QString>

#include <string>
#include <string_view>

inline QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }
