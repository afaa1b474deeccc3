#pragma once
// A one-line note in the status bar that names a path and a reason, such as
// "Unsaved changes are not being kept: "/home/…/torvane": Permission denied". When the
// note is wider than its room, the path (the first text in double quotes) gives way
// first, shortened in its middle, so that what comes after it, the reason, stays in
// view; only when even that is too wide is the end cut. text() and the tooltip keep the
// whole note.

#include <QLabel>
#include <QString>

class QFontMetrics;

class PathNote : public QLabel {
    Q_OBJECT
public:
    explicit PathNote(QWidget* parent = nullptr);

    // Shows `note` and puts it whole in the tooltip.
    void setNote(const QString& note);
    // What is drawn at the current width.
    QString shownText() const;

    // `note` fitted into `width` pixels of `metrics` as described above.
    static QString fitted(const QString& note, const QFontMetrics& metrics, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
};
