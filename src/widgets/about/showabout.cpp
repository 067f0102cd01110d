#include "about/showabout.h"

#include "about/tform2.h"

void ShowAbout(TForm2 &form)
{
    form.setWindowModality(Qt::ApplicationModal);
    form.exec();
}
