/*
 * Connects the host core to two output streams, one for client data and one for display messages,
 * and maps URLs below the installation folder. Both writers flush on every call, so output is
 * visible at once.
 */
#include "ConsoleOXACore.h"

ConsoleOXACore::ConsoleOXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i,
                               std::ostream& client_io, std::ostream& display_io)
    : OXAHostCore(rootFile_i, logsFolder_i), myClientStream(client_io), myDisplayStream(display_io)
{
}

ConsoleOXACore::~ConsoleOXACore() = default;

bool ConsoleOXACore::SendDataStreamToClient(const OXAString& data_i, void*)
{
    // Writing by length rather than up to a terminator lets zero bytes through.
    myClientStream.write(data_i.GetCStringAccess(), data_i.GetLength());
    myClientStream.flush();
    // Tested after the flush, so a flush failure counts too. Stream error bits persist: after one
    // failure, later calls also return false until the stream is cleared.
    return static_cast<bool>(myClientStream);
}

OXAString ConsoleOXACore::MapURLToOSSpecificPhysicalPath(const OXAString& url_i, void*)
{
    OXAString folder = myInstallationFolder.GetPath();
    if (!folder.EndsWith(OXAFileSystemItem::kPlatformPathDelimiter))
        folder += OXAFileSystemItem::kPlatformPathDelimiter;
    OXAString path = OXAFileSystemItem::FileSystemPathnameFromURLPathname(url_i);
    path.TrimLeft(OXAFileSystemItem::kPlatformPathDelimiter, kOXAToEnd);
    return folder + path;
}

void ConsoleOXACore::HandleDisplayMessage(const OXAString& message_i, OXAUInt32) const
{
    myDisplayStream.write(message_i.GetCStringAccess(), message_i.GetLength());
    myDisplayStream << '\n';
    myDisplayStream.flush();
}
