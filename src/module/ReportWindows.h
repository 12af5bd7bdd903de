#pragma once

namespace module {

// Gives the report entry points their windows: version 7 and version 6 of R08.
void registerReportWindows();

}  // namespace module
