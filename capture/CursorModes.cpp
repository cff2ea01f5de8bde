#include "app/SharedState.h"
#include "app/Unit1.h"

void TForm1::Button1Click(TObject*) {}
void TForm1::Button6Click(TObject*) {}
