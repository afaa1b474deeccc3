<!DOCTYPE html>
<html lang="de">
<head>
  <meta charset="utf-8">
  <title><?php echo htmlspecialchars($title); ?></title>
  <!-- Überschrift & Menü -->
</head>
<body class="<?php print $bodyClass ?>">
<?php foreach ($posts as $post): ?>
  <article id="post-<?= $post->id ?>">
    <h2><?= $post->title ?></h2>
    <p>Größe: <?php echo $post->size; ?> KB — Ünïcödé</p>
    <?php if ($post->draft): ?><em>Entwurf</em><?php endif; ?>
  </article>
<?php endforeach; ?>
<script>
  var x = `template ${literal}`;
  if (a && b || !c) { alert('hi'); }
</script>
</body>
</html>
