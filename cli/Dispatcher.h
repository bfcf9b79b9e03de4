#pragma once
// The operation table under the command line's names: it lives in the core
// (workspace/OperationTable.h) so that the window's pages and recipes run the same rows.

#include "workspace/Operations.h"

namespace cli {

using workspace::FindOperation;
using workspace::OperationInfo;
using workspace::OperationKind;
using workspace::Operations;
using workspace::RunResult;

inline RunResult Run(const OperationInfo& operation, const std::vector<std::u16string>& arguments, std::u16string text,
                     std::size_t fromPosition = 0, util::Encoding encoding = util::Encoding::CodePage936)
{
    return workspace::RunOperation(operation, arguments, std::move(text), fromPosition, encoding);
}

}  // namespace cli
