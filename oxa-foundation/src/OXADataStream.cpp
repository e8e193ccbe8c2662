#include "OXADataStream.h"

OXADataStream::~OXADataStream() = default;
