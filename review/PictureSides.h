#pragma once
// The two picture sides of the main window as the review code sees them: the search picture
// with its edit box and the selected match.

#include <QString>

class TPictureSides {
public:
    virtual ~TPictureSides() = default;

    // Fill a side for a file: preview, picture information, EXIF and media information.
    virtual void DisplaySearchPicture(const QString& FileName) = 0;
    virtual void DisplayMatchPicture(const QString& FileName) = 0;
    // The files the sides show (full paths); empty before anything was shown.
    virtual QString CurrentSearchFileName() const = 0;
    virtual QString CurrentMatchFileName() const = 0;
    // The search picture edit box, which names the picture the next search looks for.
    virtual QString SearchEditText() const = 0;
    virtual void SetSearchEditText(const QString& Text) = 0;
};
