#pragma once
// Every button's operation: its computing step from ops/ plus its variant of the command
// protocol. Each takes the main window, as a page's click handler hands it over.

#include <cstdint>
#include <string>

#include "workspace/MainWindow.h"

namespace commands {

using workspace::IMainWindow;

// General page
void ShowLengthStatistics(IMainWindow& window);
void ReverseLines(IMainWindow& window);
void RemoveBlanks(IMainWindow& window);
void RemoveLineBreaks(IMainWindow& window);
void SplitIntoGroups(IMainWindow& window, std::uint32_t groupSize);
void HexLineXor(IMainWindow& window);
void HexLinesToColumns(IMainWindow& window);
void ShowFileMD5(IMainWindow& window);
void FloatBytes(IMainWindow& window);
void BinToHex(IMainWindow& window);
void AsciiToHex(IMainWindow& window);
void HexToChar(IMainWindow& window);
void UpperCase(IMainWindow& window);
void LowerCase(IMainWindow& window);
void SwapCase(IMainWindow& window);

// Programmer page
void MakeHeaderGuid(IMainWindow& window);
void BinToCHeader(IMainWindow& window);
void ToCharArray(IMainWindow& window);
void ToTcharArray(IMainWindow& window);
void ToJavaString(IMainWindow& window);
void ToJavaStringBuffer(IMainWindow& window);
void ToJavaSingleLine(IMainWindow& window);

// Excel page
void ExcelSplit(IMainWindow& window);

// Regular expression page: Find selects the next match or beeps; Replace rewrites the text or
// shows the bad-pattern message.
void RegexFind(IMainWindow& window, const std::u16string& pattern);
void RegexReplaceAll(IMainWindow& window, const std::u16string& pattern, const std::u16string& format);

// The message Replace shows for a pattern that does not compile or a match that fails.
extern const std::u16string kBadPatternMessage;

}  // namespace commands
