// The maker's own place: no finding.
QFileDialog dialog(parent);
QFileIconProvider provider;
