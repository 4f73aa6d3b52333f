// The dataset layer.
