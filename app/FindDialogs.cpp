#include "app/FindDialogs.h"

#include "app/DialogPlacement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QPushButton* addButton(QVBoxLayout* column, const char* caption, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    column->addWidget(button);
    return button;
}

QCheckBox* addCheckBox(QVBoxLayout* column, const char* caption, const char* name) {
    auto* box = new QCheckBox(QString::fromLatin1(caption));
    box->setObjectName(QString::fromLatin1(name));
    column->addWidget(box);
    return box;
}

} // namespace

TFindDialog::TFindDialog(QWidget* parent) : TFindDialog(parent, false) {
    setObjectName(QStringLiteral("FindDialog1"));
    options_ = {FindOption::frDown};
    // Nothing to find in an empty text.
    findButton_->setEnabled(false);
    connect(findEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findButton_->setEnabled(!text.isEmpty()); });
}

TFindDialog::TFindDialog(QWidget* parent, bool replacing) : QDialog(parent) {
    setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);

    auto* grid = new QGridLayout(this);
    // The text fields, in creation order so that Tab goes from one to the next.
    auto* fields = new QGridLayout;
    findEdit_ = new QLineEdit;
    findEdit_->setObjectName(QStringLiteral("edtFindText"));
    auto* findLabel = new QLabel(QStringLiteral("Text"));
    findLabel->setBuddy(findEdit_);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(findEdit_, 0, 1);
    if (replacing) {
        replaceEdit_ = new QLineEdit;
        replaceEdit_->setObjectName(QStringLiteral("edtReplaceText"));
        auto* replaceLabel = new QLabel(QStringLiteral("Replace"));
        replaceLabel->setBuddy(replaceEdit_);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(replaceEdit_, 1, 1);
    }
    grid->addLayout(fields, 0, 0, 1, 2);

    auto* boxes = new QVBoxLayout;
    wholeWord_ = addCheckBox(boxes, "Whole words only", "chkWholeWord");
    matchCase_ = addCheckBox(boxes, "Case sensitive", "chkMatchCase");
    entireScope_ = addCheckBox(boxes, "Search entire file", "chkEntireScope");
    if (replacing)
        promptOnReplace_ = addCheckBox(boxes, "Prompt on replace", "chkPromptOnReplace");
    boxes->addStretch();
    grid->addLayout(boxes, 1, 0);

    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    direction->setObjectName(QStringLiteral("grpDirection"));
    auto* directionColumn = new QVBoxLayout(direction);
    forward_ = new QRadioButton(QStringLiteral("Forward"));
    forward_->setObjectName(QStringLiteral("rbForward"));
    backward_ = new QRadioButton(QStringLiteral("Backward"));
    backward_->setObjectName(QStringLiteral("rbBackward"));
    directionColumn->addWidget(forward_);
    directionColumn->addWidget(backward_);
    forward_->setChecked(true);
    grid->addWidget(direction, 1, 1);

    auto* buttons = new QVBoxLayout;
    findButton_ = addButton(buttons, replacing ? "Find more" : "Find", "btnFind");
    if (replacing) {
        replaceButton_ = addButton(buttons, "Replace", "btnReplace");
        replaceAllButton_ = addButton(buttons, "Replace all", "btnReplaceAll");
    }
    cancelButton_ = addButton(buttons, "Cancel", "btnCancel");
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 2, 1);

    findButton_->setDefault(true);
    connect(findButton_, &QPushButton::clicked, this, &TFindDialog::pressFind);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::close);
}

void TFindDialog::Execute() {
    showFields();
    show();
    // Shown once, centred; from now on the toolkit keeps the place the dialog has instead
    // of centring it again at each showing, a little lower each time.
    setAttribute(Qt::WA_Moved);
    raise();
    activateWindow();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

void TFindDialog::keepClearOf(const QRect& area) {
    clearOf_ = area;
    checksLeft_ = 2;
    // Moves after this are the user's own: they are not undone.
    checkUntil_ = QDeadlineTimer(1000);
    moveClear();
}

void TFindDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The dialog's own move is reported at once; only the place the window manager reports
    // after it is worth a check.
    if (placing_)
        return;
    // The window manager may still put the dialog elsewhere than asked, such as where it
    // would cover the area again: the places it reports are checked, a few times.
    if (checksLeft_ > 0 && !checkUntil_.hasExpired()) {
        --checksLeft_;
        QTimer::singleShot(0, this, &TFindDialog::moveClear);
    }
}

QRect TFindDialog::frameOnScreen() const {
    // Not frameGeometry(): the widget takes its frame's margins from the window only when
    // the window is moved or resized, which can be before the window manager put its frame
    // around it (no margins, or those of a frame not yet sized to the dialog). The window
    // itself reads them anew when the window manager announces them.
    QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Not announced yet: allow for a title bar and borders, or the title bar may come to
    // lie on the area.
    if (margins.isNull() && !testAttribute(Qt::WA_DontShowOnScreen) &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        margins = QMargins(8, 40, 8, 8);
    return geometry().marginsAdded(margins);
}

void TFindDialog::moveClear() {
    if (!isVisible())
        return;
    const QRect frame = frameOnScreen();
    const QPoint to = placement::clearOf(frame, clearOf_, screen()->availableGeometry());
    if (to == frame.topLeft())
        return;
    // By the distance only: move() reckons the frame's corner as the widget last saw it,
    // and so the window's own place moves by just this much.
    placing_ = true;
    move(pos() + (to - frame.topLeft()));
    placing_ = false;
    // The window manager's answer to this move is checked as long after it as after the
    // first.
    checkUntil_ = QDeadlineTimer(1000);
}

void TFindDialog::readFields() {
    findText_ = findEdit_->text().toStdString();
    options_.set(FindOption::frWholeWord, wholeWord_->isChecked());
    options_.set(FindOption::frMatchCase, matchCase_->isChecked());
    options_.set(FindOption::frEntireScope, entireScope_->isChecked());
    options_.set(FindOption::frDown, forward_->isChecked());
}

void TFindDialog::showFields() {
    findEdit_->setText(QString::fromStdString(findText_));
    wholeWord_->setChecked(options_.contains(FindOption::frWholeWord));
    matchCase_->setChecked(options_.contains(FindOption::frMatchCase));
    entireScope_->setChecked(options_.contains(FindOption::frEntireScope));
    (options_.contains(FindOption::frDown) ? forward_ : backward_)->setChecked(true);
}

void TFindDialog::pressFind() {
    readFields();
    options_.exclude(FindOption::frReplace);
    options_.exclude(FindOption::frReplaceAll);
    options_.include(FindOption::frFindNext);
    emit OnFind();
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : TFindDialog(parent, true) {
    setObjectName(QStringLiteral("ReplaceDialog1"));
    options_ = {FindOption::frDown, FindOption::frReplace, FindOption::frReplaceAll,
                FindOption::frHidePromptOnReplace};
    connect(replaceButton_, &QPushButton::clicked, this,
            [this] { pressReplace(FindOption::frReplace); });
    connect(replaceAllButton_, &QPushButton::clicked, this,
            [this] { pressReplace(FindOption::frReplaceAll); });
    showFields();
}

void TReplaceDialog::readFields() {
    TFindDialog::readFields();
    replaceText_ = replaceEdit_->text().toStdString();
    options_.set(FindOption::frPromptOnReplace, promptOnReplace_->isChecked());
}

void TReplaceDialog::showFields() {
    TFindDialog::showFields();
    replaceEdit_->setText(QString::fromStdString(replaceText_));
    promptOnReplace_->setChecked(options_.contains(FindOption::frPromptOnReplace));
    promptOnReplace_->setHidden(options_.contains(FindOption::frHidePromptOnReplace));
}

void TReplaceDialog::pressReplace(FindOption which) {
    readFields();
    options_.exclude(FindOption::frFindNext);
    options_.exclude(FindOption::frReplace);
    options_.exclude(FindOption::frReplaceAll);
    options_.include(which);
    emit OnReplace();
}
