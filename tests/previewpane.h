#ifndef PREVIEWPANE_H
#define PREVIEWPANE_H

// The size of the preview pane in the screen-saver settings of Windows, which the tests' own
// hosts give their panes too. Free of Qt and of system headers: the Win32 host includes it.

namespace TestSupport {

const int previewPaneWidth = 152;
const int previewPaneHeight = 112;

// How a preview ends that has no pane to live in, or a pane that did not take it.
const int refusedPaneExitCode = 1;

} // namespace TestSupport

#endif // PREVIEWPANE_H
