#pragma once

#include <QJsonArray>
#include <QString>

// Naming rules of downloaded files and folders. Every name that comes from the platform (file
// names, folder paths, task and folder ids) goes through these before it becomes part of a
// local path, so a result always stays inside the download folder.

// The longest name a folder holds on the usual file systems, in bytes of UTF-8.
constexpr int kMaxNameBytes = 255;

// name itself when it fits maxBytes of UTF-8; otherwise the text before its extension is cut,
// keeping the extension and a "(n)" or "(id)" mark before it or at the end, so that numbered
// names stay apart.
QString shortenedName(const QString &name, int maxBytes = kMaxNameBytes);

// One path segment: sanitizeFileName, control characters replaced by "_", a name that is empty
// or only dots ("", ".", "..") gets a leading "_" so it can never name the folder itself or its
// parent, and a name too long for a folder is shortened (shortenedName).
QString safePathSegment(const QString &name);

// A relative folder path below a target folder, from a platform path with "/" or "\"
// separators: empty, "." and ".." segments are dropped and each segment is cleaned. The result
// is empty or starts with "/" ("/a/b"), so it can be appended to a folder path.
QString safeRelativePath(const QString &path);

// The file entries of a task with their final "targetFileName": the entry's own name, or the
// task's name for a top-level task or an entry without one; cleaned, then made unique within
// the task by inserting "(n)" (n the entry's 1-based position, counted up while taken) before
// the last "." or at the end.
QJsonArray assignTargetFileNames(const QJsonArray &entries, bool topLevel, const QString &taskName);

// The local file name of a library resource, as the library names its task and the list marks
// its copy: a clip by its time-code range and extension, an asset part by the chosen file name
// alone, any other resource as name + "_" + the chosen file name; then safePathSegment. A
// resource named only by dots keeps a visible name.
// extName (the resource's extension) gets its dot when it has none.
QString libraryLocalFileName(bool isClip, bool keepFileName, const QString &name, const QString &chosenFileName,
                             const QString &extName, int rate, int scale, qint64 inFrame, qint64 outFrame);

// Bytes per block of a file copy, by the source's size.
int copyBlockSizeFor(qint64 sourceSize);

// Where a file of a task (its row id) downloads before it is complete: beside the target, under
// a name of that task alone, so no other task ever adds to it or resumes from it. A target name
// too long to take the suffix is cut and marked with a digest of the whole name.
QString partialFilePath(const QString &targetPath, const QString &taskRowId);

// The folder name of a complete library folder download: id + "_" + name, shortened.
QString finishedFolderName(const QString &folderResId, const QString &folderName);

// Why a local file or folder could not be written or made.
enum class LocalFailure { Unknown, DiskFull, NoPermission, NameTooLong, FolderGone };
// error is the errno of the failed call, or 0 to judge by the path and its disk alone;
// stillNeeded, the bytes that were still to be written.
LocalFailure localWriteFailure(const QString &path, int error, qint64 stillNeeded = 1);
// The cause in the user's words: "磁盘空间不足", "没有写入权限", "文件名或路径过长",
// "下载目录已不存在"; empty when unknown.
QString localFailureReason(LocalFailure failure);

// name with "(n)" inserted before its last "." or appended when it has none.
QString numberedName(const QString &name, int n);
// The same for a path segment that must stay within the name limit.
QString numberedSegment(const QString &segment, int n);

// Names that the local file system takes for the same file compare equal by this key.
QString localNameKey(const QString &name);
