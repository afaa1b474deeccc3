#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

ModalDriver::ModalDriver() {
    ++live_;
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::tick);
    idle_.start();
    timer_.start(20);
}

ModalDriver::~ModalDriver() {
    --live_;
}

ModalDriver& ModalDriver::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

void ModalDriver::tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != handled_)
        handled_ = nullptr; // the one we answered has gone
    if (!modal || !modal->isVisible()) {
        idle_.restart();
        return;
    }
    if (modal == handled_ || steps_.empty()) {
        // A dialog nobody answers would block the test run for good.
        if (idle_.elapsed() > kPatienceMs) {
            ADD_FAILURE() << "unanswered dialog: " << modal->windowTitle().toStdString();
            modal->close();
            idle_.restart();
        }
        return;
    }
    idle_.restart();
    handled_ = modal;
    seen_ << modal->windowTitle();
    auto step = std::make_shared<Step>(std::move(steps_.front()));
    steps_.pop_front();
    // Run outside this timer's slot: a step may open a nested dialog (a confirmation),
    // and this timer must keep firing to answer it.
    QPointer<QWidget> target(modal);
    QTimer::singleShot(0, this, [step, target] {
        if (target)
            (*step)(target);
    });
}

ModalDriver::Step ModalDriver::press(int standardButton) {
    return [standardButton](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box) << "expected a message box, got " << modal->windowTitle().toStdString();
        QAbstractButton* button = box->button(QMessageBox::StandardButton(standardButton));
        ASSERT_TRUE(button) << "no such button on " << box->windowTitle().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

ModalDriver::Step ModalDriver::escape() {
    return [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); };
}

ModalDriver::Step ModalDriver::closeWindow() {
    return [](QWidget* modal) { modal->close(); };
}

ModalDriver::Step ModalDriver::chooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog) << "expected a file dialog, got " << modal->windowTitle().toStdString();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        // Set rather than typed key by key: typing opens the completer, whose list would
        // take the Return meant for the dialog.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

ModalDriver::Step ModalDriver::expectBox(const QString& title, const QString& text,
                                         int standardButton) {
    Step pressIt = press(standardButton);
    return [=](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), title.toStdString());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            EXPECT_EQ(box->text().toStdString(), text.toStdString());
        }
        pressIt(modal);
    };
}
