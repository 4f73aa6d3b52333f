#pragma once
// Draws prepared pages. The painter works in reference dots (1200 per inch) from the page's
// top left corner; pagePainterScale gives the scale that maps them onto a device.
#include "platform/report/preparedreport.h"

class QPainter;
class QPaintDevice;

namespace report {

// The scale from reference dots to the device's pixels at a zoom factor.
double pagePainterScale(const QPaintDevice& device, double zoom = 1.0);

void paintPage(QPainter& painter, const PreparedPage& page);

}  // namespace report
