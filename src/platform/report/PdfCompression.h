#pragma once

namespace report {

// The deflate level a PDF's pages, fonts and pictures are compressed at. Qt's
// PDF engine asks zlib for its default (6) and has no setting of its own; on
// the large demo day that compression was a third of the PDF's processor time.
// Level 3 takes a third of that time for a file about a fifth larger (measured on
// the day's 234 pages: 28 MB of page content to 1.8 MB at level 6 in 0.25 s,
// to 2.2 MB at level 3 in 0.08 s, to 2.3 MB at level 1 in 0.08 s). Readers and
// the archive's check see the same decoded pages whatever the level.
inline constexpr int kPdfDeflateLevel = 3;

// While it lives, a deflate stream the calling thread starts at zlib's default
// level is started at this level instead; levels asked for by name are kept,
// and other threads are not touched.
class DeflateLevelOnThisThread {
public:
    explicit DeflateLevelOnThisThread(int level);
    ~DeflateLevelOnThisThread();
    DeflateLevelOnThisThread(const DeflateLevelOnThisThread&) = delete;
    DeflateLevelOnThisThread& operator=(const DeflateLevelOnThisThread&) = delete;

private:
    int m_before;
};

}  // namespace report
