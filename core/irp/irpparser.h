#pragma once
// Reads one protocol definition in IRP notation: general part, bitspec and stream, definitions
// and parameter list, as the field writes them. Pure; callable from any thread.
//
// A definition that does not parse is refused with the position of the first character that could
// not be read (1 for the first) and what was expected there; nothing of it is kept.
#include "core/irp/irpast.h"

#include <QString>

#include <memory>
#include <string_view>

namespace irp {

struct TParseResult {
    std::shared_ptr<const TDefinitionTree> Tree; // null on error
    int ErrorPosition = 0;                       // 1-based character position
    QString Error;                               // "第 12 个字符处应为“,”" and the like
};

TParseResult ParseIrp(std::string_view text);

} // namespace irp
