#pragma once

#include "report/Document.h"

class QPainter;

namespace report {

// Paints a page of a document on any painter: screen, printer, PDF or image.
// dotsPerMm maps the page's millimetres to the painter's coordinates (the
// device's logical resolution divided by 25.4 at 100 %); fonts are scaled the
// same way, so text lands where layout put it on every device.
void paintPage(const Document& document, int page, QPainter& painter, double dotsPerMm);

// The logical resolution of the painter's device in dots per millimetre.
double deviceDotsPerMm(const QPainter& painter);

}  // namespace report
