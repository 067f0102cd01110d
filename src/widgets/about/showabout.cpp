/*
 * Runs the form as a modal dialog and ignores its result.
 */
#include "widgets/about/showabout.h"

#include "widgets/about/tform2.h"

void ShowAbout(TForm2 &form)
{
    form.exec();
}
