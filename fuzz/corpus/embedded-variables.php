"Total: $sum {$a['k']} ${b} $c[d][e] $f->g->h $i[j['k']] \$x \{$y}"
