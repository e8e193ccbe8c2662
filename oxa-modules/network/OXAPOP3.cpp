#include "OXAPOP3.h"

#include "OXANetworkingStream.h"
#include "OXASettings.h"

#include <algorithm>
#include <chrono>

namespace {

const char kLineEnd[] = "\r\n";
const char kRetrievalEnd[] = "\r\n.\r\n";

// A value pasted into a command line must not end it early: a CR or LF
// would start a command of its own, a NUL cuts the line for some servers.
bool HoldsLineBreak(const OXAString& text_i)
{
    return text_i.Contains('\r') || text_i.Contains('\n') || text_i.Contains('\0');
}

} // namespace

OXAPOP3::OXAPOP3()
    : myConnectTimeout(kOXADefaultConnectTimeout),
      myReplyTimeout(kOXADefaultReplyTimeout),
      mySessionTimeLimit(OXASettings::ReadBound(kOXANetworkTagTimeBound) * 1000)
{
}

OXAPOP3::OXAPOP3(const OXAString& server_i, const OXAString& username_i, const OXAString& password_i)
    : myPOPServer(server_i),
      myUsername(username_i),
      myPassword(password_i),
      myConnectTimeout(kOXADefaultConnectTimeout),
      myReplyTimeout(kOXADefaultReplyTimeout),
      mySessionTimeLimit(OXASettings::ReadBound(kOXANetworkTagTimeBound) * 1000)
{
}

OXAPOP3::~OXAPOP3()
{
    delete myStream;
}

void OXAPOP3::SetTimeouts(OXAUInt32 connectTimeout_i, OXAUInt32 replyTimeout_i)
{
    myConnectTimeout = connectTimeout_i;
    myReplyTimeout = replyTimeout_i;
}

bool OXAPOP3::IsPositive(const OXAString& reply_i)
{
    return reply_i.BeginsWith("+OK", kOXAIgnoreCase);
}

bool OXAPOP3::IsCompleteRetrieval(const OXAString& reply_i)
{
    return IsPositive(reply_i) && reply_i.EndsWith(kRetrievalEnd);
}

OXAUInt32 OXAPOP3::GetRemainingTime() const
{
    const long long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(myDeadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<OXAUInt32>(std::min<long long>(left, 0xFFFFFFFFll));
}

OXAString OXAPOP3::ReadOnce()
{
    // Every read ends by the session's deadline; past it nothing is read.
    const OXAUInt32 remaining = GetRemainingTime();
    if (remaining == 0) {
        myStream->SetResponsePossibleFlag(false);
        return OXAString();
    }
    myStream->SetReplyTimeout(std::min(myReplyTimeout, remaining));
    // The received text, not the reply text: a piece of a message may begin
    // with digits that the stream would take for a reply code.
    myStream->ReadResponse();
    return myStream->GetReceivedText();
}

OXAString OXAPOP3::Exchange(const OXAString& text_i)
{
    myStream->Write(text_i);
    return ReadOnce();
}

OXAUInt32 OXAPOP3::Connect()
{
    if (myStream)
        return kPOP3AlreadyConnected;

    myDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mySessionTimeLimit);
    OXAIPAddress address;
    OXAUInt16 port = kPOP3DefaultPort;
    if (!OXANetworkingStream::ResolveDomainName(myPOPServer, kPOP3DefaultPort, address, port))
        return kPOP3UnableToConnect;
    // No reply log: the exchange carries the password.
    myStream = OXANetworkingStream::Open(address, port, false, false, nullptr,
                                         std::min(myConnectTimeout, GetRemainingTime()), myReplyTimeout);
    if (!myStream)
        return kPOP3UnableToConnect;
    myStream->SetReplyLengthLimit(kPOP3ReplyLengthLimit);

    // A step whose read delivers nothing (a dropped connection, a silent
    // server) fails like a refusal.
    if (!IsPositive(ReadOnce()))
        return kPOP3UnableToConnect;
    if (HoldsLineBreak(myUsername) || !IsPositive(Exchange("USER " + myUsername + kLineEnd)))
        return kPOP3UnknownUser;
    if (HoldsLineBreak(myPassword) || !IsPositive(Exchange("PASS " + myPassword + kLineEnd)))
        return kPOP3InvalidPassword;
    return kPOP3Succeeded;
}

OXAString OXAPOP3::SendPOPCommand(const OXAString& command_i)
{
    if (!myStream)
        return OXAString();
    OXAString command(command_i);
    if (!command.EndsWith(kLineEnd))
        command += kLineEnd;
    if (HoldsLineBreak(command.GetSubstring(0, command.GetLength() - 2)))
        return OXAString();

    const bool retrieval = command.BeginsWith("RETR", kOXAIgnoreCase);
    myStream->SetReplyLengthLimit(retrieval ? kPOP3RetrievalLengthLimit : kPOP3ReplyLengthLimit);
    OXAString reply = Exchange(command);
    if (!retrieval || !IsPositive(reply))
        return reply;

    // A long message arrives over several reads when the server pauses.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(myRetrievalTimeLimit);
    while (!reply.EndsWith(kRetrievalEnd) && std::chrono::steady_clock::now() < deadline &&
           reply.GetLength() < kPOP3RetrievalLengthLimit) {
        myStream->SetReplyLengthLimit(kPOP3RetrievalLengthLimit - reply.GetLength());
        myStream->SetResponsePossibleFlag(true);
        const OXAString piece = ReadOnce();
        if (piece.IsEmpty())
            break;
        reply += piece;
    }
    return reply;
}

void OXAPOP3::Disconnect()
{
    if (!myStream)
        return;
    myStream->SetReplyLengthLimit(kPOP3ReplyLengthLimit);
    Exchange(OXAString("QUIT") + kLineEnd);
    delete myStream;
    myStream = nullptr;
}
