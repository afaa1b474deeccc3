#pragma once
// The editor control as the editor's parts see it: the line list, the change bar, held
// blanks, line widths, the gutter, colours, the highlighter bridge and bracket matching.
// It offers messages to the control, each guarded against the control running out of
// memory (OutOfMemory.h), the control's widget, the text's colours, and whether change
// events are held back. TSynEdit is its one implementation; the parts never include
// TSynEdit.h and never call into the adapter that owns them: they follow the document's
// edit log (EditLog.h), so each can be read and tested without the whole adapter.

#include "files/OutOfMemory.h"

#include <Qsci/qsciscintilla.h>

#include <string>
#include <utility>

class EditorControl {
public:
    EditorControl(const EditorControl&) = delete;
    EditorControl& operator=(const EditorControl&) = delete;

    // Every message to the control from the program goes through here: an allocation
    // failing inside the control is raised as EControlOutOfMemory (see OutOfMemory.h).
    template <typename... Args> long SendScintilla(unsigned int msg, Args&&... args) const {
        return torvane::intoControl(
            [&] { return control_.SendScintilla(msg, std::forward<Args>(args)...); });
    }

    // The control itself, for what is not a message (marker images, the viewport).
    QsciScintilla& widget() const { return control_; }

    // Raw byte length of the buffer.
    long bufferLength() const;
    // Bytes of the buffer in [from, to), as they are (held blanks included).
    std::string byteRange(long from, long to) const;

    // Text area background and default text colour as 0x00BBGGRR.
    virtual int Color() const = 0;
    virtual int FontColor() const = 0;
    // Sets the text area background; every style's background and the caret follow.
    virtual void SetColor(int color) = 0;
    // True while a highlighter styles the text: style bytes then tell token kinds apart.
    virtual bool highlighted() const = 0;

    // Edits made while one lives raise no change event and are logged as not changing
    // the stored text (clearing, loading, dropping held blanks).
    class Silencer {
    public:
        explicit Silencer(EditorControl& control) : control_(control) { ++control_.silent_; }
        ~Silencer() { --control_.silent_; }
        Silencer(const Silencer&) = delete;
        Silencer& operator=(const Silencer&) = delete;

    private:
        EditorControl& control_;
    };
    bool silenced() const { return silent_ > 0; }

protected:
    explicit EditorControl(QsciScintilla& control) : control_(control) {}
    ~EditorControl() = default;

private:
    QsciScintilla& control_;
    int silent_ = 0;
};
