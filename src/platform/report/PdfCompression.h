#pragma once

namespace report {

// The deflate level of the pages, fonts and pictures Qt's paint engine writes (archives
// written before the drawing-items writer, made again to be checked; plain exports). Qt's
// PDF engine asks zlib for its default (6) and has no setting of its own; on
// the large demo day (234 pages, 28 MB of page content) that compression was a
// third of the PDF's processor time. Level 3 takes less than half of it (1.7 to
// 0.8 billion instructions) for a file a fifth larger (1.96 to 2.37 MB). Of the
// page content alone: levels 1 to 3 take 0.08 s (2.30, 2.25, 2.19 MB), 4 takes
// 0.14 s (2.17 MB), 5 0.16 s (1.97 MB), 6 0.20 s (1.78 MB).
// Readers and the archive's check see the same decoded pages whatever the level.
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
