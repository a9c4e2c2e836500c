// Which platform implementation of a Windows facility to use. Decided at run
// time: Windows on Windows, Linux elsewhere. `CVL_PLATFORM=windows` selects
// the Windows implementations elsewhere too, so that their scripts can be
// exercised against a fake `pwsh`.
#pragma once

namespace cvl {

enum class Platform { windows, linux };

Platform current_platform();

}  // namespace cvl
