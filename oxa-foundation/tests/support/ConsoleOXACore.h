// ConsoleOXACore: the core for programs without a web server (tests,
// benchmarks). Client data and display messages go to streams given at
// construction; URLs map below the installation folder.
//
// The streams are not owned and must outlive the core. Thread safety: as for
// the core; a stream is written by whichever thread calls.
#ifndef CONSOLEOXACORE_H
#define CONSOLEOXACORE_H

#include "OXAHostCore.h"

#include <iostream>

class ConsoleOXACore : public OXAHostCore
{
public:
    ConsoleOXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i,
                   std::ostream& client_io = std::cout, std::ostream& display_io = std::cerr);
    ~ConsoleOXACore() override;

    // Writes the bytes as they are; true when the stream took them all.
    bool SendDataStreamToClient(const OXAString& data_i, void* request_i) override;
    // The installation folder's path (ending in "/") and the URL without its
    // leading "/", with "." and ".." segments dropped so that the path stays
    // below the installation folder.
    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i, void* request_i) override;
    // The message and a line feed.
    void HandleDisplayMessage(const OXAString& message_i, OXAUInt32 flags_i) const override;

private:
    std::ostream& myClientStream;
    std::ostream& myDisplayStream;
};

#endif
