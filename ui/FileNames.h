// File names as the system holds them: bytes, which need not be UTF-8. Qt hands the window
// names as text, and a name from old DOS or Windows media (CAF\xC9.DBF in Latin-1) comes back
// from that text as other bytes, which name no file. These helpers find the bytes again.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QUrl;

namespace tabledoc::ui {

/// The bytes of the file that path, a name from a dialog or the command line, stands for:
/// its own encoding when that names something; else, folder by folder, the one entry whose
/// name reads as path's (in the system's encoding or as Windows-1252). Where no entry or
/// more than one would fit, the encoding, so that opening it fails with the engine's reason.
std::string fileNameBytes(const QString& path);

/// The bytes of the local file a dropped URL names, taken from its percent-encoding, so that
/// nothing is lost; empty for a URL that names no local file.
std::string localFileBytes(const QUrl& url);

/// A path's bytes as the user reads them: UTF-8 as it is, anything else as Windows-1252.
QString displayName(const std::string& bytes);

/// The last name of a path, as the user reads it.
QString displayFileName(const std::string& bytes);

/// Whether the name ends in .html or .htm, in any letter case: a saved page, not a table.
bool isPageName(const std::string& path);

} // namespace tabledoc::ui
