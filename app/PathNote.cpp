#include "app/PathNote.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

PathNote::PathNote(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void PathNote::setNote(const QString& note) {
    setText(note);
    setToolTip(note);
    update();
}

QString PathNote::shownText() const {
    return fitted(text(), fontMetrics(), contentsRect().width() - 2 * margin());
}

QString PathNote::fitted(const QString& note, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(note) <= width)
        return note;
    const qsizetype open = note.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : note.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return metrics.elidedText(note, Qt::ElideRight, width);
    const QString before = note.left(open + 1);
    const QString path = note.mid(open + 1, close - open - 1);
    const QString after = note.mid(close);
    const int room = width - metrics.horizontalAdvance(before + after);
    // elidedText gives nothing when not even the ellipsis fits; the ellipsis still
    // stands for the path then.
    QString shortPath = metrics.elidedText(path, Qt::ElideMiddle, room);
    if (shortPath.isEmpty())
        shortPath = QString(QChar(0x2026));
    return metrics.elidedText(before + shortPath + after, Qt::ElideRight, width);
}

void PathNote::paintEvent(QPaintEvent*) {
    // QLabel would cut the note at its end; this draws it fitted, in the label's place
    // and colours.
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          fitted(text(), fontMetrics(), room.width()), foregroundRole());
}
