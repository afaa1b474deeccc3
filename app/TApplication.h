#pragma once
// The application object: titles the program "Torvane", keeps the toolkit's own settings
// file (the file dialogs' history) from being written, and sends any exception that
// escapes an event handler to the error report instead of ending the program.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
